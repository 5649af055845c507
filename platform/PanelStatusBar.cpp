/*
 * Builds a status bar from labels, kept in the order they were added. That order gives each panel
 * its index, counted from 0, so a panel must be added before its text or tooltip is set or read.
 */
#include "platform/PanelStatusBar.h"

#include <QLabel>

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {}

void PanelStatusBar::AddPanel(int minimumWidth, bool fill)
{
    auto* panel = new QLabel(this);
    panel->setMinimumWidth(minimumWidth);
    // A panel grows to show its whole text, so that a long device path is never cut.
    panel->setSizePolicy(fill ? QSizePolicy::Ignored : QSizePolicy::Minimum, QSizePolicy::Preferred);
    // Panels with stretch 1 share the width that those with stretch 0 leave over.
    addWidget(panel, fill ? 1 : 0);
    panels_.push_back(panel);
}

void PanelStatusBar::SetPanelText(int index, const QString& text)
{
    // at() throws std::out_of_range for a panel that does not exist. A negative index turns into a
    // huge one in the cast, so it throws too.
    panels_.at(static_cast<std::size_t>(index))->setText(text);
}

QString PanelStatusBar::PanelText(int index) const
{
    return panels_.at(static_cast<std::size_t>(index))->text();
}

void PanelStatusBar::SetPanelToolTip(int index, const QString& text)
{
    panels_.at(static_cast<std::size_t>(index))->setToolTip(text);
}

QString PanelStatusBar::PanelToolTip(int index) const
{
    return panels_.at(static_cast<std::size_t>(index))->toolTip();
}
