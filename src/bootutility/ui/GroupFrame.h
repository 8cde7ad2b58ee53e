#pragma once
// The group box of the window's template, drawn the classic way: an etched frame whose top line
// runs through the middle of the title.
#include <QGroupBox>

namespace bootutility::ui {

class CGroupFrame : public QGroupBox {
public:
    explicit CGroupFrame(QWidget* parent = nullptr) : QGroupBox(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace bootutility::ui
