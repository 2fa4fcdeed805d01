// A text box holding 4,096 characters: what a key (a letter typed at the caret, then Backspace) and
// a click (the caret placed where it lands) cost, each with the frame that follows it, on a director
// that draws nothing. Argument 0 is a box in a TTF font ("Arial", rasterised by FreeType), 1 one in
// the screens' bitmap font. A frame lasts 33 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/cocos2d.h"
#include "framework/render/NullRenderer.h"

namespace {

constexpr size_t kCharacters = 4096;
constexpr float kFrame = 1.f / 30.f;

struct Stage {
    explicit Stage(bool bitmapFont) {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setRenderer(&renderer);
        fw::CCEGLView::sharedOpenGLView()->setFrameSize(1024.f, 768.f);
        fw::CCEGLView::sharedOpenGLView()->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
        scene = fw::CCScene::create();
        director->runWithScene(scene);
        director->step(kFrame);
        box = RZ4TextBox::create(fw::ccBLACK, "Text", fw::CCSize(300.f, 36.f), fw::kCCTextAlignmentLeft,
                                 bitmapFont ? "Fonts/HelMid18pt.fnt" : nullptr, "Arial", 18.f, 6.f,
                                 fw::ccWHITE, fw::ccGRAY);
        box->setPosition(512.f, 384.f);
        scene->addChild(box);
        // Words of several lengths, as a long unit text or a pasted one would have.
        std::string text;
        while (text.size() < kCharacters) text += "word1 wide WW i. ";
        text.resize(kCharacters);
        box->setContentText(text.c_str());
        box->setFocus(true);
        director->step(kFrame);
    }
    ~Stage() { fw::CCDirector::purgeSharedDirector(); }

    fw::NullRenderer renderer;
    fw::CCScene* scene = nullptr;
    RZ4TextBox* box = nullptr;
};

void BM_TextBoxKey(benchmark::State& state) {
    Stage stage(state.range(0) == 1);
    fw::CCIMEDispatcher* ime = fw::CCIMEDispatcher::sharedDispatcher();
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    // In the middle of the text, so the view scrolls to a caret far from either end.
    for (size_t i = 0; i < kCharacters / 2; ++i) ime->dispatchMoveCaret(fw::CCIMECaretMove::Left, false);
    for (auto _ : state) {
        ime->dispatchInsertText("x", 1);
        director->step(kFrame);
        ime->dispatchDeleteBackward();
        director->step(kFrame);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    state.SetLabel("per item: one key and its frame");
}

void BM_TextBoxClick(benchmark::State& state) {
    Stage stage(state.range(0) == 1);
    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    fw::CCTouchDispatcher* touches = director->getTouchDispatcher();
    int id = 0;
    for (auto _ : state) {
        // Two places far enough apart to be no double click, each inside the box (view points, y down).
        fw::CCTouch* touch = new fw::CCTouch();
        ++id;
        touch->setTouchInfo(id, id % 2 == 0 ? 400.f : 600.f, 768.f - 384.f);
        fw::CCSet* set = fw::CCSet::create();
        set->addObject(touch);
        touch->release();
        touches->touchesBegan(set, nullptr);
        touches->touchesEnded(set, nullptr);
        director->step(kFrame);
    }
    // The clicks moved the caret from the text's end, where the focus put it.
    if (stage.box->getCaret() == kCharacters) state.SkipWithError("no click placed the caret");
    state.SetLabel("per iteration: one click and its frame");
}

}  // namespace

BENCHMARK(BM_TextBoxKey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBoxClick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
