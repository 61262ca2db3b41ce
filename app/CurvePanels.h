#pragma once

#include <memory>

class QToolBox;

namespace Ui {
class EqCurvesPanel;
class TargetCurvesPanel;
class MeasuredCurvesPanel;
class DifferenceCurvesPanel;
} // namespace Ui

// The contents of the tool box's four curve pages (EQ, target, measured and
// difference curves), each a form of its own. The main window's form holds the
// pages empty; their rows are built when one of them is first shown, so that a
// start builds only what it shows.
class CurvePanels
{
public:
    CurvePanels();
    ~CurvePanels();
    CurvePanels(const CurvePanels &) = delete;
    CurvePanels &operator=(const CurvePanels &) = delete;

    // Builds the four pages' rows into the tool box's pages "EQCurvesPage",
    // "page_3", "page_4" and "page_5". Once only; false when a page is missing.
    bool setupInto(QToolBox *toolBox);
    bool isBuilt() const { return m_built; }

    Ui::EqCurvesPanel *eq() const { return m_eq.get(); }
    Ui::TargetCurvesPanel *target() const { return m_target.get(); }
    Ui::MeasuredCurvesPanel *measured() const { return m_measured.get(); }
    Ui::DifferenceCurvesPanel *difference() const { return m_difference.get(); }

private:
    bool m_built = false;
    std::unique_ptr<Ui::EqCurvesPanel> m_eq;
    std::unique_ptr<Ui::TargetCurvesPanel> m_target;
    std::unique_ptr<Ui::MeasuredCurvesPanel> m_measured;
    std::unique_ptr<Ui::DifferenceCurvesPanel> m_difference;
};
