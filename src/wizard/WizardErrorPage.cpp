// WizardLayer's error page: the unit's reason (its last load status, which names what it lacks) in
// lines as wide as the page's rule, between the page's title and its buttons.
#include <string>

#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"
#include "wizard/WizardLayer.h"

namespace {

// From under the page's title (whose bottom edge is 565 of 768 rows) down to above the buttons (top
// edge 100).
constexpr float kErrorReasonTop = 470.f / 768.f;
constexpr float kErrorReasonBottom = 110.f / 768.f;

}  // namespace

void WizardLayer::showError(std::string const& text) {
    auto* label = component<fw::CCLabelBMFont>("ErrorMessage");
    if (!label || (text == errorText && !errorText.empty())) return;
    errorText = text;
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    label->setWidth(design.width * kReasonWidth);
    label->setAlignment(fw::kCCTextAlignmentCenter);
    // A file name or path has no spaces to break at.
    label->setLineBreakWithoutSpace(true);
    label->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
    label->setPosition(fw::CCPoint(design.width / 2.f, design.height * kErrorReasonTop));
    LabelFit::fitHeight(*label, text, design.height * (kErrorReasonTop - kErrorReasonBottom), kNoticeBytes);
}
