#include "framework/render/CCDrawingPrimitives.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "framework/render/Renderer.h"

namespace fw {

namespace {

ccColor4F s_color{1.f, 1.f, 1.f, 1.f};
float s_pointSize = 1.f;

// Runs one draw with the uniform-colour program, leaving the renderer's program as it was.
template <typename Fn>
void withDrawProgram(Fn fn) {
    Renderer* r = Renderer::current();
    const std::string_view previous = r->state().program;
    r->setProgram(kCCShader_Position_uColor);
    fn(r);
    r->setProgram(previous);
}

std::vector<CCPoint> circlePoints(const CCPoint& center, float radius, float angle, unsigned int segments,
                                  float scaleX, float scaleY) {
    std::vector<CCPoint> points;
    const float step = 2.f * float(M_PI) / float(segments);
    for (unsigned int i = 0; i < segments; ++i) {
        float a = angle + step * float(i);
        points.emplace_back(center.x + radius * std::cos(a) * scaleX,
                            center.y + radius * std::sin(a) * scaleY);
    }
    return points;
}

}  // namespace

void ccDrawInit() {
    s_color = ccColor4F{1.f, 1.f, 1.f, 1.f};
    s_pointSize = 1.f;
}

void ccDrawColor4F(float r, float g, float b, float a) {
    s_color = ccColor4F{r, g, b, a};
}

void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    s_color = ccColor4F{r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

void ccPointSize(float pointSize) {
    s_pointSize = pointSize;
}

void ccLineWidth(float width) {
    Renderer::current()->setLineWidth(width);
}

void ccDrawPoint(const CCPoint& point) {
    ccDrawPoints(&point, 1);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints) {
    withDrawProgram([&](Renderer* r) {
        float previous = r->state().pointSize;
        r->setPointSize(s_pointSize);
        r->drawPrimitives(Primitive::Points, points, numberOfPoints, s_color);
        r->setPointSize(previous);
    });
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    CCPoint points[2] = {origin, destination};
    withDrawProgram([&](Renderer* r) { r->drawPrimitives(Primitive::Lines, points, 2, s_color); });
}

void ccDrawRect(CCPoint origin, CCPoint destination) {
    CCPoint points[4] = {origin, CCPoint(destination.x, origin.y), destination,
                         CCPoint(origin.x, destination.y)};
    ccDrawPoly(points, 4, true);
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    withDrawProgram([&](Renderer* r) { r->drawSolidRect(origin, destination, color); });
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    withDrawProgram([&](Renderer* r) {
        r->drawPrimitives(closePolygon ? Primitive::LineLoop : Primitive::LineStrip, vertices, numOfVertices,
                          s_color);
    });
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    withDrawProgram([&](Renderer* r) { r->drawSolidPoly(poli, numberOfPoints, color); });
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter, float scaleX, float scaleY) {
    if (segments == 0) return;
    std::vector<CCPoint> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (drawLineToCenter) {
        points.push_back(points.front());
        points.push_back(center);
    }
    withDrawProgram([&](Renderer* r) {
        r->drawPrimitives(drawLineToCenter ? Primitive::LineStrip : Primitive::LineLoop, points.data(),
                          points.size(), s_color);
    });
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter) {
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.f, 1.f);
}

void ccDrawSolidCircle(const CCPoint& center, float radius, float angle, unsigned int segments, float scaleX,
                       float scaleY) {
    if (segments < 3) return;
    std::vector<CCPoint> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    withDrawProgram([&](Renderer* r) { r->drawSolidPoly(points.data(), points.size(), s_color); });
}

void ccDrawSolidCircle(const CCPoint& center, float radius, float angle, unsigned int segments) {
    ccDrawSolidCircle(center, radius, angle, segments, 1.f, 1.f);
}

}  // namespace fw
