// The framework's extension module in one include: controls, nine-slice sprites, scroll and table
// views, under the names the application uses (cocos2d::extension::CCControlButton).
#pragma once

#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCControlButton.h"
#include "framework/model/extension/CCInvocation.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/extension/CCScrollView.h"
#include "framework/model/extension/CCScrollViewDelegate.h"
#include "framework/model/extension/CCTableView.h"
#include "framework/model/extension/CCTableViewCell.h"
#include "framework/model/extension/CCTableViewDataSource.h"
#include "framework/model/extension/CCTableViewDelegate.h"
