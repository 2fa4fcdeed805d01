#include "shell/StoreProxy.h"

CurlTransfer::StoreProxy storeProxyFromSettings(ProxySettings const& settings) {
    CurlTransfer::StoreProxy proxy;
    proxy.enabled = settings.proxyEnable;
    proxy.host = settings.proxyIP;
    proxy.port = settings.proxyPort;
    proxy.authenticate = settings.proxyAuthentication;
    proxy.user = settings.proxyUser;
    proxy.password = settings.proxyPassword;
    return proxy;
}
