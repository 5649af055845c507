#include "qt/PanelStatusBar.h"

#include <QLabel>
#include <QResizeEvent>

namespace {

// Asks for room for its whole text but settles for less, showing then the text's two ends: the
// end of a device path tells adapters apart, its start says where it lives.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent) : QLabel(parent) {}

    void SetWholeText(const QString& text)
    {
        wholeText_ = text;
        setToolTip(text);
        setAccessibleName(text);
        updateGeometry();
        Elide();
    }

    const QString& WholeText() const { return wholeText_; }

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
        Elide();
    }

private:
    void Elide()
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

void PanelStatusBar::AddPanel(int minimumWidth, bool fill)
{
    QLabel* panel = fill ? new QLabel(this) : new ElidingLabel(this);
    panel->setMinimumWidth(minimumWidth);
    // The filling panel never gives up any of its text; the others yield to it.
    panel->setSizePolicy(fill ? QSizePolicy::Minimum : QSizePolicy::Preferred, QSizePolicy::Preferred);
    addWidget(panel, fill ? 1 : 0);
    panels_.push_back(panel);
}

void PanelStatusBar::SetPanelText(int index, const QString& text)
{
    // The window shows its state after every look at the port; a panel whose text stays asks for
    // no new layout and no repaint.
    if (PanelText(index) == text)
        return;
    if (auto* eliding = dynamic_cast<ElidingLabel*>(Panel(index)))
        eliding->SetWholeText(text);
    else
        Panel(index)->setText(text);
}

QString PanelStatusBar::PanelText(int index) const
{
    if (const auto* eliding = dynamic_cast<const ElidingLabel*>(Panel(index)))
        return eliding->WholeText();
    return Panel(index)->text();
}

void PanelStatusBar::SetPanelToolTip(int index, const QString& toolTip)
{
    if (PanelToolTip(index) == toolTip)
        return;
    Panel(index)->setToolTip(toolTip);
    Panel(index)->setAccessibleDescription(toolTip);
}

QString PanelStatusBar::PanelToolTip(int index) const { return Panel(index)->toolTip(); }

QLabel* PanelStatusBar::Panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }
