// The framework's extension module in one include: controls, nine-slice sprites, scroll and table
// views, under the names the application uses (cocos2d::extension::CCControlButton).
#pragma once

#include "CCInvocation.h"
#include "extension/CCControl.h"
#include "extension/CCControlButton.h"
#include "extension/CCScale9Sprite.h"
#include "extension/CCScrollView.h"
#include "extension/CCScrollViewDelegate.h"
#include "extension/CCTableView.h"
#include "extension/CCTableViewCell.h"
#include "extension/CCTableViewDataSource.h"
#include "extension/CCTableViewDelegate.h"
