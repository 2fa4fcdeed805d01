/*
 * Makes autoreleased table cells that hold no row until one is set.
 */
#include "framework/model/extension/CCTableViewCell.h"

#include "framework/model/base/ccCreate.h"

namespace fw {
namespace extension {

CCTableViewCell* CCTableViewCell::create() {
    return ccCreate<CCTableViewCell>();
}

}  // namespace extension
}  // namespace fw
