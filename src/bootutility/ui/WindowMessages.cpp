/*
 * Carries the window's private messages as a custom Qt event posted to the target's queue. The
 * sanitizer calls pair the posting thread's release of the event with the receiving thread's first
 * look at it.
 */
#include "bootutility/ui/WindowMessages.h"

#include <QCoreApplication>

#include "os/ThreadSanitizer.h"

namespace bootutility::ui {

CWindowMessage::CWindowMessage(uint32_t message, uint32_t wParam)
    : QEvent(EventType()), message_(message), wParam_(wParam) {}

QEvent::Type CWindowMessage::EventType() {
    // The type is registered once, on first use, and every window message shares it.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool CWindowMessage::Is(const QEvent* event) {
    os::handedOver(event);
    return event->type() == EventType();
}

void PostWindowMessage(QObject* target, uint32_t message, uint32_t wParam) {
    // A null target drops the message without allocating an event.
    if (!target) return;
    auto* event = new CWindowMessage(message, wParam);
    os::handingOver(event);
    QCoreApplication::postEvent(target, event);
}

}  // namespace bootutility::ui
