#pragma once

// A listener on 127.0.0.1 whose answer never ends: after the first bytes of
// any request it sends "HTTP/1.0 200 OK", an empty line and then body bytes
// as fast as the client takes them, until the client goes away. Serves one
// connection at a time on its own thread; destruction stops and joins it.

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <thread>

class EndlessServer final
{
public:
    EndlessServer() = default;
    ~EndlessServer();
    EndlessServer(const EndlessServer &) = delete;
    EndlessServer &operator=(const EndlessServer &) = delete;

    [[nodiscard]] bool start();
    [[nodiscard]] std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port><path>"
    [[nodiscard]] QByteArray url(const QByteArray &path) const;

    [[nodiscard]] int connections() const { return m_connections; }

private:
    void run();
    void serve(int fd);

    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};
