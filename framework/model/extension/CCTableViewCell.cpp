#include "CCTableViewCell.h"

namespace fw {
namespace extension {

CCTableViewCell* CCTableViewCell::create() {
    CCTableViewCell* cell = new CCTableViewCell();
    cell->init();
    cell->autorelease();
    return cell;
}

}  // namespace extension
}  // namespace fw
