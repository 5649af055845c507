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

    void AddPanel(int minimumWidth, bool fill = false);
    void SetPanelText(int index, const QString& text);
    // The whole text, however much of it the panel shows.
    QString PanelText(int index) const;
    // Also the panel's accessible description, so that a screen reader finds what a mouse finds.
    void SetPanelToolTip(int index, const QString& toolTip);
    QString PanelToolTip(int index) const;

    QLabel* Panel(int index) const;

private:
    std::vector<QLabel*> panels_;  // owned by the bar
};
