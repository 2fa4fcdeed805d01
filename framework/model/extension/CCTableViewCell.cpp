#include "CCTableViewCell.h"

#include "ccCreate.h"

namespace fw {
namespace extension {

CCTableViewCell* CCTableViewCell::create() {
    return ccCreate<CCTableViewCell>();
}

}  // namespace extension
}  // namespace fw
