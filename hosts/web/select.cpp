// In the web build the page is the one host there is.
#include "hosts/shared/host_select.h"
#include "hosts/web/host.h"
#include "platform/pc_inside.h"

int start_host() { return start_web_host(); }

void stop_host()
{
    if (pc_host && pc_host->shut_down)
        pc_host->shut_down();
    pc_host = nullptr;
}
