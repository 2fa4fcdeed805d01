#include "SVBase.h"

namespace OV4 {

const KivString SVBase::ATTRIBUTE_NAME_MIN = "Min";
const KivString SVBase::ATTRIBUTE_NAME_MAX = "Max";
const KivString SVBase::ATTRIBUTE_NAME_INSTANCE_NAME = "Instance_Name";
const KivString SVBase::ATTRIBUTE_NAME_FLAGS = "Flags";
const KivString SVBase::ATTRIBUTE_NAME_DEFAULT = "Default";
const KivString SVBase::ATTRIBUTE_NAME_INSTANCE_FLAGS = "Instance_Flags";

}  // namespace OV4
