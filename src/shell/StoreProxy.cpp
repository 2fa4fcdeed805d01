#include "shell/StoreProxy.h"

#include <string>

CurlTransfer::StoreProxy storeProxyFromSettings(ProxySettings const& settings) {
    CurlTransfer::StoreProxy proxy;
    proxy.enabled = settings.proxyEnable;
    proxy.host = settings.proxyIP;
    // The one port the utilities screen shows or says: the transfer library would take the
    // address's own over any other.
    proxy.port = ProxySettings::portInUse(settings.proxyIP, settings.proxyPort);
    proxy.authenticate = settings.proxyAuthentication;
    proxy.user = settings.proxyUser;
    proxy.password = settings.proxyPassword;
    return proxy;
}
