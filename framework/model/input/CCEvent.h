// CCEvent: the platform event that came with a touch; carries nothing the handlers use.
#pragma once

#include "framework/model/base/CCObject.h"

namespace fw {

class CCEvent : public CCObject {};

}  // namespace fw
