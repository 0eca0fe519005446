/* The baseline of the round-trip benchmark: a bare blocking recvfrom/sendto echo on 127.0.0.1. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    /* A blocking socket that answers one datagram at a time, with no event loop. */
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    struct sockaddr_in local = {0};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons((unsigned short)atoi(argv[1]));
    if (fd < 0 || bind(fd, (struct sockaddr*)&local, sizeof local) != 0) {
        perror("echo");
        return 1;
    }
    /* 64 KiB holds any UDP datagram, so nothing is cut short. */
    static char buffer[65536];
    for (;;) {
        struct sockaddr_in from;
        /* Reset on every turn because recvfrom overwrites it with the sender's address length. */
        socklen_t length = sizeof from;
        ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, (struct sockaddr*)&from, &length);
        /* Failed receives are skipped; the loop runs until the process is killed. */
        if (n >= 0) {
            sendto(fd, buffer, (size_t)n, 0, (struct sockaddr*)&from, length);
        }
    }
}
