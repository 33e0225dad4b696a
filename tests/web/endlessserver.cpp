#include "endlessserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

EndlessServer::~EndlessServer()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool EndlessServer::start()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listenFd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listenFd, 8) != 0)
        return false;
    socklen_t length = sizeof address;
    if (::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
    return true;
}

QByteArray EndlessServer::url(const QByteArray &path) const
{
    return QByteArray("http://127.0.0.1:").append(QByteArray::number(m_port)).append(path);
}

void EndlessServer::run()
{
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_connections;
        serve(fd);
        ::close(fd);
    }
}

void EndlessServer::serve(int fd)
{
    // Whatever the client says first (a request head or a TLS hello), the
    // answer is the same.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0)
        return;
    char request[4096];
    if (::recv(fd, request, sizeof request, 0) <= 0)
        return;
    const QByteArray head("HTTP/1.0 200 OK\r\n\r\n");
    if (::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) <= 0)
        return;
    const QByteArray chunk(64 * 1024, 'z');
    while (!m_stop) {
        pollfd out{fd, POLLOUT, 0};
        if (::poll(&out, 1, 50) <= 0)
            continue;
        if (::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) <= 0)
            return;
    }
}
