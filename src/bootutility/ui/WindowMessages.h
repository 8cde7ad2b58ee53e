#pragma once
// The main window's private messages. Other threads (the SDK's, the format worker) and the
// single-instance channel post them; they are handled on the window's own thread, in order.
#include <QEvent>
#include <QObject>
#include <cstdint>

namespace bootutility::ui {

constexpr uint32_t UM_KEY_REMOVED = 0x421;
constexpr uint32_t UM_KEY_CHANGED = 0x422;
constexpr uint32_t UM_FORMAT_MARK_RUNNING = 0x42D;  // nothing in this program sends it
constexpr uint32_t UM_FORMAT_PROGRESS = 0x42E;      // wParam: percent, low 16 bits
constexpr uint32_t UM_FORMAT_MARK_RUNNING_2 = 0x42F;
constexpr uint32_t UM_FORMAT_DONE = 0x430;
constexpr uint32_t UM_FORMAT_ERROR = 0x431;  // wParam: the format error code
constexpr uint32_t UM_SECOND_INSTANCE = 0x432;

class CWindowMessage : public QEvent {
public:
    CWindowMessage(uint32_t message, uint32_t wParam);
    static QEvent::Type EventType();
    // Whether event is a window message. Receivers ask this first: on the receiving thread it
    // also tells ThreadSanitizer that Qt's queue handed the message over.
    static bool Is(const QEvent* event);

    uint32_t Message() const { return message_; }
    uint32_t WParam() const { return wParam_; }

private:
    uint32_t message_;
    uint32_t wParam_;
};

// Safe from any thread; the target must outlive the delivery (Qt drops events of a deleted
// receiver only when it is deleted on its own thread).
void PostWindowMessage(QObject* target, uint32_t message, uint32_t wParam = 0);

}  // namespace bootutility::ui
