// The few socket names the loopback servers of the tests use, the same on Windows and Linux.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socklen_t = int;
#define CLOSESOCKET closesocket
#define BAD_SOCKET(s) ((s) == INVALID_SOCKET)
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#define CLOSESOCKET close
#define BAD_SOCKET(s) ((s) < 0)
#endif
