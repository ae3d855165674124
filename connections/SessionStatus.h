// The status values a session reports with (SE_STATUS, value) in
// WM_SESSION_EVENT.
#pragma once

enum SessionStatus
{
    SESTAT_WINSOCK_FAILED = 1,
    SESTAT_RESOLVING = 2,
    SESTAT_RESOLVED = 3,
    SESTAT_RESOLVE_FAILED = 5,
    SESTAT_BAD_ADDRESS = 6,
    SESTAT_SOCKET_FAILED = 7,
    SESTAT_CONNECTING = 8,
    SESTAT_CONNECT_FAILED = 9,
    SESTAT_CONNECTED = 10,
    SESTAT_CLOSED = 11,
};

// The argument of SE_NETWORK_PATH.
enum NetworkPathProgress
{
    NETWORK_PATH_CHECKING = 10,
    NETWORK_PATH_NOT_AVAILABLE = 20,
};
