// Stopping the host in charge, and the exit status its failures ask for;
// the same in every build, whichever host was started.
#include "hosts/common/host_exit.h"

#include "platform/pc_host.h"

namespace {

// The exit status a failure of the host asks for; set by host_failed.
int failure_status;

}  // namespace

int stop_host()
{
    if (pc_host && pc_host->shut_down)
        pc_host->shut_down();
    pc_host = nullptr;
    int status = failure_status;
    failure_status = 0;
    return status;
}

void host_failed(int status)
{
    if (failure_status == 0)
        failure_status = status;
}

int host_exit_status() { return failure_status; }
