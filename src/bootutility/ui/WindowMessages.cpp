#include "bootutility/ui/WindowMessages.h"

#include <QCoreApplication>

namespace bootutility::ui {

CWindowMessage::CWindowMessage(uint32_t message, uint32_t wParam)
    : QEvent(EventType()), message_(message), wParam_(wParam) {}

QEvent::Type CWindowMessage::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostWindowMessage(QObject* target, uint32_t message, uint32_t wParam) {
    if (target) QCoreApplication::postEvent(target, new CWindowMessage(message, wParam));
}

}  // namespace bootutility::ui
