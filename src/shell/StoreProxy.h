// StoreProxy: the user's proxy settings as a transfer from the download store takes them.
//
// Every HTTP transfer of the application (the firmware update, the data files) goes through the one
// mapping here, so the proxy rule cannot drift between them. Any thread, on a copy of the settings.
#pragma once

#include "shell/ProxySettings.h"
#include "transfer/CurlTransfer.h"

/// The store proxy of `settings`: on with "ProxyEnable", at "ProxyIP" on ProxySettings::portInUse
/// (the port the address names, else "ProxyPort", else the default the utilities screen shows),
/// with the credentials only when "ProxyAuthentication" is on as well.
CurlTransfer::StoreProxy storeProxyFromSettings(ProxySettings const& settings);
