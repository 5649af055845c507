#include "qt/PanelStatusBar.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

// Asks for room for its whole text but settles for less, showing then the text's two ends: the
// end of a device path tells adapters apart, its start says where it lives.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent) : QLabel(parent) {}

    void setWholeText(const QString& text)
    {
        wholeText_ = text;
        setToolTip(text);
        setAccessibleName(text);
        updateGeometry();
        elide();
    }

    const QString& wholeText() const { return wholeText_; }

    QSize sizeHint() const override
    {
        const QMargins margins = contentsMargins();
        return {fontMetrics().horizontalAdvance(wholeText_) + margins.left() + margins.right() + 2 * margin(),
                QLabel::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // Measured as sizeHint() measures: elidedText() alone can cut a text that has exactly the
        // room it asked for.
        const int room = contentsRect().width() - 2 * margin();
        const bool fits = fontMetrics().horizontalAdvance(wholeText_) <= room;
        setText(fits ? wholeText_ : fontMetrics().elidedText(wholeText_, Qt::ElideMiddle, room));
    }

    QString wholeText_;
};

}  // namespace

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {}

void PanelStatusBar::addPanel(int minimumWidth, bool fill)
{
    QLabel* panel = fill ? new QLabel(this) : new ElidingLabel(this);
    panel->setMinimumWidth(minimumWidth);
    // The filling panel never gives up any of its text; the others yield to it.
    panel->setSizePolicy(fill ? QSizePolicy::Minimum : QSizePolicy::Preferred, QSizePolicy::Preferred);
    addWidget(panel, fill ? 1 : 0);
    panels_.push_back(panel);
}

void PanelStatusBar::setPanelText(int index, const QString& text)
{
    // The window shows its state after every look at the port; a panel whose text stays asks for
    // no new layout and no repaint.
    if (panelText(index) == text)
        return;
    if (auto* eliding = dynamic_cast<ElidingLabel*>(panel(index)))
        eliding->setWholeText(text);
    else
        panel(index)->setText(text);
}

QString PanelStatusBar::panelText(int index) const
{
    if (const auto* eliding = dynamic_cast<const ElidingLabel*>(panel(index)))
        return eliding->wholeText();
    return panel(index)->text();
}

void PanelStatusBar::setPanelToolTip(int index, const QString& toolTip)
{
    if (panelToolTip(index) == toolTip)
        return;
    panel(index)->setToolTip(toolTip);
    panel(index)->setAccessibleDescription(toolTip);
}

QString PanelStatusBar::panelToolTip(int index) const { return panel(index)->toolTip(); }

QLabel* PanelStatusBar::panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
