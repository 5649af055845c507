#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

// A status bar divided into text panels, each at least its given width; the last panel added with
// `fill` takes what the others leave.
class PanelStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    void AddPanel(int minimumWidth, bool fill = false);
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    void SetPanelToolTip(int index, const QString& text);
    QString PanelToolTip(int index) const;

private:
    std::vector<QLabel*> panels_;  // owned by the bar
};
