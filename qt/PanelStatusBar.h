#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

// A status bar divided into text panels. The last panel added with `fill` takes what the others
// leave and always shows its whole text; every other panel is at least its given width, grows to
// show its text where there is room, and elides a longer text in the middle, with the whole text
// as its tooltip.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    void addPanel(int minimumWidth, bool fill = false);
    void setPanelText(int index, const QString& text);
    // The whole text, however much of it the panel shows.
    QString panelText(int index) const;
    // Also the panel's accessible description, so that a screen reader finds what a mouse finds.
    void setPanelToolTip(int index, const QString& toolTip);
    QString panelToolTip(int index) const;

    QLabel* panel(int index) const;

private:
    std::vector<QLabel*> panels_;  // owned by the bar
};
