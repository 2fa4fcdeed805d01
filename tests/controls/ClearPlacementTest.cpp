// Where a note or a message stands: what the stage shows that it must not cover (boxes, controls,
// texts, pictures and the tracks they move along, a list's rows within its view only, a backdrop
// not), and the place chosen among others (a shared edge or a sliver is no cover).
#include <algorithm>
#include <string>
#include <vector>

#include "controls/widgets/ClearPlacement.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCScrollView.h"
#include "framework/model/nodes/CCLabelTTF.h"
#include "framework/model/nodes/CCSprite.h"
#include "tests/controls/WidgetTestSupport.h"

using namespace fw;

namespace {

class ClearPlacementTest : public widgettest::WidgetTest {
protected:
    CCSprite* picture(CCNode* parent, float x, float y, int w, int h) {
        CCSprite* sprite =
            CCSprite::create(image("p" + std::to_string(w) + "x" + std::to_string(h) + ".png", w, h).c_str());
        sprite->setAnchorPoint(CCPointZero);
        sprite->setPosition(CCPoint(x, y));
        parent->addChild(sprite);
        return sprite;
    }
    CCLabelTTF* text(CCNode* parent, const char* words, float x, float y) {
        CCLabelTTF* label = CCLabelTTF::create(words, "Arial", 15.f);
        label->setAnchorPoint(CCPointZero);
        label->setPosition(CCPoint(x, y));
        parent->addChild(label);
        return label;
    }
    static bool listed(std::vector<CCRect> const& frames, CCRect const& frame) {
        return std::any_of(frames.begin(), frames.end(), [&](CCRect const& f) {
            return std::abs(f.getMinX() - frame.getMinX()) < 0.5f &&
                   std::abs(f.getMinY() - frame.getMinY()) < 0.5f &&
                   std::abs(f.size.width - frame.size.width) < 0.5f &&
                   std::abs(f.size.height - frame.size.height) < 0.5f;
        });
    }
};

TEST_F(ClearPlacementTest, PicturesAndTheirTracksCountABackdropAndRowsOutOfAListsViewDoNot) {
    // A speaker on its track: the track counts whole, wherever the speaker stands on it.
    CCNode* track = CCNode::create();
    track->setContentSize(CCSize(800.f, 70.f));
    track->setPosition(CCPoint(112.f, 435.f));
    scene->addChild(track);
    picture(track, 60.f, 7.f, 40, 56);
    // A picture on its own, and a backdrop with a text on it.
    CCSprite* lone = picture(scene, 20.f, 20.f, 30, 30);
    CCSprite* backdrop = picture(scene, 600.f, 20.f, 300, 100);
    text(scene, "On the backdrop", 620.f, 50.f);
    // A list: its view 200 x 100 at (300, 200); rows every 40 points, from above the view to below it.
    extension::CCScrollView* list = extension::CCScrollView::create(CCSize(200.f, 100.f));
    list->setPosition(CCPoint(300.f, 200.f));
    list->setContentSize(CCSize(200.f, 100.f));
    list->setContentOffset(CCPointZero);
    scene->addChild(list);
    std::vector<CCLabelTTF*> rows;
    for (int r = 0; r < 6; ++r)
        rows.push_back(text(list->getContainer(), "Row", 10.f, -60.f + 40.f * float(r)));

    const std::vector<CCRect> frames = ClearPlacement::shownFrames(scene, {});
    EXPECT_TRUE(listed(frames, CCRect(112.f, 435.f, 800.f, 70.f))) << "the track";
    EXPECT_TRUE(listed(frames, ClearPlacement::worldFrame(lone))) << "a picture";
    EXPECT_FALSE(listed(frames, ClearPlacement::worldFrame(backdrop))) << "a backdrop";
    const CCRect view(300.f, 200.f, 200.f, 100.f);
    int shownRows = 0;
    for (CCRect const& f : frames) {
        if (f.getMinX() < 300.f || f.getMaxX() > 500.f || f.getMinY() < 140.f || f.getMaxY() > 400.f)
            continue;
        ++shownRows;
        EXPECT_TRUE(f.getMinY() >= view.getMinY() && f.getMaxY() <= view.getMaxY()) << "within the view only";
    }
    EXPECT_GE(shownRows, 2);
    EXPECT_LT(shownRows, 6) << "rows out of the view show nothing";
}

// The place chosen: the nearest clear one; a place that only touches another, or overlaps it by a
// sliver under a point, is clear; where nothing is clear, the least covered, never the subject.
TEST_F(ClearPlacementTest, TheNearestClearPlaceWinsAndAnEdgeOrASliverIsNoCover) {
    const CCRect room(0.f, 0.f, 400.f, 300.f);
    const CCRect subject(100.f, 200.f, 100.f, 20.f);
    const auto layout = [](float width) { return CCSize(std::min(width, 120.f), 30.f); };
    struct Case {
        const char* name;
        std::vector<CCRect> others;
        float y;  ///< where the place's foot is
        float covered;
    };
    const Case cases[] = {
        {"nothing about: right under the subject", {}, 160.f, 0.f},
        // A wall that reaches a quarter of a point into the place under the subject: a sliver.
        {"a sliver under a point", {CCRect(0.f, 100.f, 400.f, 60.005f)}, 160.f, 0.f},
        {"a wall under it: above", {CCRect(0.f, 100.f, 400.f, 80.f)}, 230.f, 0.f},
        {"nothing clear: the least covered",
         {CCRect(0.f, 0.f, 400.f, 190.f), CCRect(0.f, 230.f, 400.f, 70.f), CCRect(210.f, 190.f, 190.f, 40.f),
          CCRect(0.f, 190.f, 90.f, 40.f)},
         -1.f,
         -1.f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const ClearPlacement::Place place =
            ClearPlacement::place(subject, c.others, room, layout, 120.f, 120.f, 10.f);
        EXPECT_FALSE(place.frame.intersectsRect(subject));
        EXPECT_TRUE(room.containsPoint(place.frame.origin));
        if (c.covered < 0.f) {
            EXPECT_GT(place.covered, 0.f);
            continue;
        }
        EXPECT_LE(place.frame.getMinX(), subject.getMaxX()) << "over or under the subject";
        EXPECT_GE(place.frame.getMaxX(), subject.getMinX());
        EXPECT_FLOAT_EQ(place.frame.getMinY(), c.y);
        EXPECT_EQ(place.covered, c.covered);
    }
}

// Where no place is clear, one that covers a text rather than a button wins, even a further one
// covering more; only where every place covers a control does the least cover decide alone.
TEST_F(ClearPlacementTest, ANoteCoversATextRatherThanAButtonWhereAnyPlaceAllows) {
    const CCRect room(0.f, 0.f, 400.f, 300.f);
    const CCRect subject(100.f, 200.f, 100.f, 20.f);
    const auto layout = [](float width) { return CCSize(std::min(width, 120.f), 30.f); };
    // A small button just under the subject, a long text above it; nothing else is free.
    const CCRect button(100.f, 175.f, 40.f, 10.f);
    const CCRect text(0.f, 225.f, 400.f, 75.f);
    const std::vector<CCRect> others = {button, text, CCRect(0.f, 0.f, 400.f, 170.f),
                                        CCRect(205.f, 170.f, 195.f, 55.f), CCRect(0.f, 170.f, 95.f, 55.f)};
    const ClearPlacement::Place least =
        ClearPlacement::place(subject, others, room, layout, 120.f, 120.f, 5.f);
    ASSERT_TRUE(least.frame.intersectsRect(button)) << "without the rule the small cover of the button wins";

    const ClearPlacement::Place place =
        ClearPlacement::place(subject, others, room, layout, 120.f, 120.f, 5.f, {button});
    EXPECT_FALSE(place.frame.intersectsRect(button));
    EXPECT_FALSE(place.frame.intersectsRect(subject));
    EXPECT_GT(place.covered, least.covered) << "a greater cover of texts";

    // Controls everywhere: the least cover, as before.
    const ClearPlacement::Place anyway =
        ClearPlacement::place(subject, others, room, layout, 120.f, 120.f, 5.f, {room});
    EXPECT_EQ(anyway.frame.origin.x, least.frame.origin.x);
    EXPECT_EQ(anyway.frame.origin.y, least.frame.origin.y);
}

// The stage's controls are among what shows, and only they are listed as controls.
TEST_F(ClearPlacementTest, TheControlsShownAreListedApartFromTheTexts) {
    extension::CCControl* control = extension::CCControl::create();
    control->setContentSize(CCSize(80.f, 30.f));
    control->setPosition(CCPoint(50.f, 60.f));
    scene->addChild(control);
    CCLabelTTF* label = text(scene, "Beside it", 200.f, 60.f);
    const CCRect controlFrame = ClearPlacement::worldFrame(control);
    const std::vector<CCRect> shown = ClearPlacement::shownFrames(scene, {});
    EXPECT_TRUE(listed(shown, controlFrame));
    EXPECT_TRUE(listed(shown, ClearPlacement::worldFrame(label)));
    const std::vector<CCRect> controls = ClearPlacement::shownControls(scene, {});
    EXPECT_TRUE(listed(controls, controlFrame));
    EXPECT_FALSE(listed(controls, ClearPlacement::worldFrame(label)));
}

}  // namespace
