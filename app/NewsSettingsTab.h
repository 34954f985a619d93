#pragma once

#include "app/SettingsTab.h"

class QComboBox;
class QLabel;
class QSpinBox;

// The news page: the edition's language, the update interval and the time
// zone the news times are shown in.
class NewsSettingsTab : public SettingsTab
{
    Q_OBJECT
public:
    explicit NewsSettingsTab(LFGlobals& globals);

    void load() override;
    void store() override;

private:
    QLabel* m_al = nullptr;
    QComboBox* m_newsBox = nullptr;
    QSpinBox* m_nUpDown = nullptr;
    QSpinBox* m_zUpDown = nullptr;
};
