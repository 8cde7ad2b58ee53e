// Draws the application's pictures into the folder given as the only argument: icon 120 (a
// Datakite with a format badge) and the button strips 180 to 185 of the message-box look (left
// cap 15, middle tile 5, right cap 15 pixels). No text: this runs without a display or fonts.
// With --icons FOLDER SIZE... it draws icon 120 at each size instead (FOLDER/SIZE.png), for the
// desktop's icon theme: the same drawing at every scale, not one picture resampled.
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cstdio>
#include <string_view>

namespace {

// The colours of the skin's message-box look.
const QColor kSlate(50, 67, 73);
const QColor kMist(177, 192, 196);
const QColor kOrange(231, 120, 56);

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void drawConnector(QPainter& p) {
    QLinearGradient metal(20, 0, 44, 0);
    metal.setColorAt(0, QColor(150, 156, 160));
    metal.setColorAt(0.45, QColor(236, 239, 241));
    metal.setColorAt(1, QColor(130, 136, 140));
    p.setPen(QPen(QColor(90, 96, 100), 1));
    p.setBrush(metal);
    p.drawRect(QRectF(21.5, 3.5, 21, 17));
    p.setBrush(QColor(70, 76, 80));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(26, 8, 4, 4));
    p.drawRect(QRectF(34, 8, 4, 4));
}

void drawBody(QPainter& p) {
    QLinearGradient body(14, 0, 50, 0);
    body.setColorAt(0, kSlate.lighter(150));
    body.setColorAt(0.5, kSlate.lighter(115));
    body.setColorAt(1, kSlate.darker(130));
    p.setPen(QPen(kSlate.darker(160), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(15.5, 19.5, 33, 41), 7, 7);
    // The band where the cap meets the body, and the lanyard hole.
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRect(QRectF(16.2, 24, 31.6, 4));
    p.setBrush(QColor(20, 28, 31));
    p.drawEllipse(QPointF(32, 53), 2.6, 2.6);
}

void drawBadge(QPainter& p) {
    // A circular arrow on an orange disc: the key is about to be made new.
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(47, 47), 14, 14);
    QPen arrow(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arrow);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(39, 39, 16, 16), 60 * 16, 270 * 16);
    QPainterPath head;
    head.moveTo(52.5, 36.5);
    head.lineTo(57.5, 42.5);
    head.lineTo(49.5, 43.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(head);
}

// The drawing's own grid is 64 x 64.
QImage icon(int size = 64) {
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    drawConnector(p);
    drawBody(p);
    drawBadge(p);
    return image;
}

struct StripLook {
    QColor top;
    QColor bottom;
    QColor border;
    double borderWidth;
};

// A rounded button face 35 x 24; the caps keep the corners, the middle tiles repeat.
QImage strip(const StripLook& look) {
    QImage image = blank(35, 24);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, 24);
    face.setColorAt(0, look.top);
    face.setColorAt(1, look.bottom);
    const double inset = look.borderWidth / 2;
    p.setPen(QPen(look.border, look.borderWidth));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(inset, inset, 35 - 2 * inset, 24 - 2 * inset), 6, 6);
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

int drawIconSizes(const QString& folder, char** sizes, int count) {
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const int size = QString::fromLatin1(sizes[i]).toInt();
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", sizes[i]);
            return 2;
        }
        ok = save(icon(size), folder + QString("/%1.png").arg(size)) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--icons") {
        return drawIconSizes(QString::fromLocal8Bit(argv[2]), argv + 3, argc - 3);
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n       %s --icons <folder> <size>...\n",
                     argv[0], argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QColor light(238, 242, 243);
    const struct {
        int id;
        StripLook look;
    } strips[] = {
        {180, {light, kMist, kSlate, 1}},                          // up
        {181, {Qt::white, kMist.lighter(108), kSlate, 1}},         // up, focused
        {182, {kMist.darker(115), light, kSlate.darker(120), 1}},  // down
        {183, {light, kMist, kOrange, 1.6}},                       // over
        {184, {QColor(226, 228, 229), QColor(206, 209, 210), QColor(160, 166, 168), 1}},  // disabled
        {185, {light, kMist, kSlate, 2.2}},                        // default
    };
    bool ok = save(icon(), folder + "/icon120.png");
    for (const auto& s : strips) {
        ok = save(strip(s.look), folder + QString("/bitmap%1.png").arg(s.id)) && ok;
    }
    return ok ? 0 : 1;
}
