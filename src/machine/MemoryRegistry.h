#pragma once
// A registry held in memory: the three predefined roots, keys and values named without regard
// to case, handles that carry the access they were opened with. Thread-safe. Used by the
// simulated PC, and as the empty registry of a machine not yet set.
#include <map>
#include <memory>
#include <mutex>

#include "machine/Registry.h"

namespace machine {

class MemoryRegistry : public Registry {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;
    MemoryRegistry(const MemoryRegistry&) = delete;
    MemoryRegistry& operator=(const MemoryRegistry&) = delete;

    long openKey(RegKey root, const std::string& path, uint32_t access, RegKey* out) override;
    long createKey(RegKey root, const std::string& path, RegKey* out) override;
    long closeKey(RegKey key) override;
    long queryValue(RegKey key, const std::string& name, uint32_t* type, uint8_t* data,
                    uint32_t* size) override;
    long setValue(RegKey key, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size) override;
    long enumKey(RegKey key, uint32_t index, std::string* name) override;

    // A read-only root refuses creating keys and writing values below it, as HKEY_LOCAL_MACHINE
    // does for an ordinary user.
    void setReadOnly(RegKey root, bool readOnly);
    // Handles opened and not yet closed (lets tests find a caller that leaks keys).
    size_t openHandleCount() const;

private:
    struct Node;
    struct Handle {
        Node* node;
        uint32_t access;
    };

    Node* rootNode(RegKey root) const;
    // The node and access of a predefined root or an open handle; false when neither.
    bool resolve(RegKey key, Handle& out) const;
    static Node* findChild(const Node& node, const std::string& name);
    RegKey addHandle(Node* node, uint32_t access);

    mutable std::mutex mutex_;
    std::map<RegKey, std::unique_ptr<Node>> roots_;
    std::map<RegKey, Handle> handles_;
    RegKey nextHandle_ = 0x1000;
};

}  // namespace machine
