#include "CurvePanels.h"

#include "ui_DifferenceCurvesPanel.h"
#include "ui_EqCurvesPanel.h"
#include "ui_MeasuredCurvesPanel.h"
#include "ui_TargetCurvesPanel.h"

#include <QToolBox>

CurvePanels::CurvePanels()
    : m_eq(std::make_unique<Ui::EqCurvesPanel>()), m_target(std::make_unique<Ui::TargetCurvesPanel>()),
      m_measured(std::make_unique<Ui::MeasuredCurvesPanel>()),
      m_difference(std::make_unique<Ui::DifferenceCurvesPanel>())
{}

CurvePanels::~CurvePanels() = default;

bool CurvePanels::setupInto(QToolBox *toolBox)
{
    if (m_built)
        return true;
    auto page = [toolBox](const char *name) { return toolBox->findChild<QWidget *>(QLatin1String(name)); };
    QWidget *eqPage = page("EQCurvesPage");
    QWidget *targetPage = page("page_3");
    QWidget *measuredPage = page("page_4");
    QWidget *differencePage = page("page_5");
    if (!eqPage || !targetPage || !measuredPage || !differencePage)
        return false;
    m_eq->setupUi(eqPage);
    m_target->setupUi(targetPage);
    m_measured->setupUi(measuredPage);
    m_difference->setupUi(differencePage);
    m_built = true;
    return true;
}
