#pragma once
// The single-instance channel: the first copy of a program registers under a name; a later copy
// finds it by that name and sends it a message number, waiting until the first copy handled it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace os {

class InstanceChannel {
public:
    using Handler = std::function<void(uint32_t message)>;

    // Registers under name (inside the object namespace). The handler runs on the channel's own
    // thread, once per message; the sender waits until it returns. Null when another live
    // process holds the name. Only processes of the same user are heard. Destruction stops the
    // thread (after a running handler returned) and frees the name.
    static std::unique_ptr<InstanceChannel> listen(const std::string& name, Handler handler);
    virtual ~InstanceChannel() = default;
};

// Sends message to the copy registered under name and waits (at most timeoutMs scaled
// milliseconds) until it was handled. False when no copy is registered or it did not answer.
bool sendToInstance(const std::string& name, uint32_t message, uint32_t timeoutMs);

}  // namespace os
