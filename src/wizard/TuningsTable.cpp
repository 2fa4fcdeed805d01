/*
 * Keeps one row per group name and leaves everything else a row shows to TuningsCell, which looks
 * it up while drawing. init must have succeeded before addItem or update runs, because both use
 * table without checking it.
 */
#include "wizard/TuningsTable.h"

#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "wizard/WizardTableParts.h"

TuningsTable* TuningsTable::create(fw::CCSize size) {
    return fw::ccCreate<TuningsTable>([&](TuningsTable* made) { return made->init(size); });
}

bool TuningsTable::init(fw::CCSize size) {
    if (!fw::CCNode::init()) return false;
    // Truncated to whole points first: a width of 400.7 counts as 400 and gives columns of 60,
    // 140, 100 and 100.
    const double width = static_cast<int>(size.width);
    columns = Columns({static_cast<float>(0.15 * width), static_cast<float>(0.35 * width),
                       static_cast<float>(0.25 * width), static_cast<float>(0.25 * width)});
    table = WizardTableParts::makeTable<TuningsCell, TuningsDefinitionBase>(*this, source, size, columns);
    return true;
}

void TuningsTable::addItem(char const* name) {
    if (!headerCreated) {
        table->createHeader(TuningsDefinitionBase(""), WizardTableParts::ROW_HEIGHT,
                            nsGuiSpecification::ccVERY_DARK_GREY, nsGuiSpecification::ccVERY_LIGHT_GREY);
        headerCreated = true;
    }
    // A null name becomes the empty one, which TuningsCell draws as column titles.
    source.rows.push_back(new TuningsDefinitionBase(name ? name : ""));
    source.dirty = true;
}

void TuningsTable::clearItems() {
    WizardTableParts::emptyRows(source);
}

void TuningsTable::makeDirty() {
    for (DefinitionBase* row : source.rows) row->dirty = true;
}

void TuningsTable::update(float dt) {
    table->update(dt);
}

std::string TuningsTable::_resolutionDesc(int state, int resolution) {
    // Rows: state 1 has an update, 2 loaded, 3 not loaded; columns: resolution 0 to 2.
    static char const* const kActions[3][3] = {
        {"No Change", "Will Remove", "Will Update"},
        {"No Change", "Will Remove", "No Change"},
        {"No Change", "No Change", "Will Load"},
    };
    // Checked before indexing; state 3 with resolution 2 reads kActions[2][2], "Will Load".
    if (state < 1 || state > 3 || resolution < 0 || resolution > 2) return "?";
    return kActions[state - 1][resolution];
}
