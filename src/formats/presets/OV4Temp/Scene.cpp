/*
 * Converts a scene to and from its stream form; serialize and deserialize must keep the same field
 * order.
 */
#include "formats/presets/OV4Temp/Scene.h"

#include <utility>

#include "core/streams/KivStream.h"

namespace OV4Temp {

Scene::Scene(OV4::KivString sceneName, unsigned short sceneNumber)
    : name(std::move(sceneName)), number(sceneNumber), svFilterFlags{0, 0} {}

void Scene::serialize(OV4::KivStream& out) const {
    out.writeKivString(name);
    out.writeKivUWord(number);
    // The cast hands the helper the plain map underneath the scene. The filter flags are not
    // written, so deserialize leaves them as they were.
    OV4::serializeMap(out, static_cast<std::map<LocalSVAddress, OV4::KivValue> const&>(*this));
}

void Scene::deserialize(OV4::KivStream& in) {
    clear();
    in.readKivString(name);
    number = in.readKivUWord();
    OV4::deserializeMap(in, static_cast<std::map<LocalSVAddress, OV4::KivValue>&>(*this));
}

void Scene::setSVFilterFlags(unsigned int first, unsigned int second) {
    svFilterFlags[0] = first;
    svFilterFlags[1] = second;
}

}  // namespace OV4Temp
