#include "qt/DesktopStyle.h"

#include <QIconEngine>
#include <QPointer>
#include <utility>

namespace {

// An icon that asks a style for one of its standard icons only when it is drawn, measured or
// listed. If the style has gone by then, the icon is empty.
class StandardIconWhenDrawn : public QIconEngine {
public:
    StandardIconWhenDrawn(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }

    QIconEngine* clone() const override { return new StandardIconWhenDrawn(*this); }

private:
    const QIcon& icon()
    {
        if (!made_) {
            if (style_ != nullptr)
                icon_ = style_->standardIcon(which_);
            made_ = true;
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool made_ = false;
};

}  // namespace

QIcon DesktopStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // A menu bar asks without an option; an option would not outlive this call.
    if (icon == SP_ToolBarHorizontalExtensionButton && option == nullptr)
        return QIcon(new StandardIconWhenDrawn(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}
