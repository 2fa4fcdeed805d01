#include "shell/StoreProxy.h"

#include <string>

CurlTransfer::StoreProxy storeProxyFromSettings(ProxySettings const& settings) {
    CurlTransfer::StoreProxy proxy;
    proxy.enabled = settings.proxyEnable;
    proxy.host = settings.proxyIP;
    // An address with a port of its own keeps it: a port option only counts where the address
    // names none.
    proxy.port =
        settings.proxyPort.empty() ? std::to_string(ProxySettings::kDefaultPort) : settings.proxyPort;
    proxy.authenticate = settings.proxyAuthentication;
    proxy.user = settings.proxyUser;
    proxy.password = settings.proxyPassword;
    return proxy;
}
