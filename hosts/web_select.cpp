// The web build's factory: there the page is the one host there is.
#include "hosts/host_select.h"
#include "hosts/web/host.h"

int start_host() { return start_web_host(); }
