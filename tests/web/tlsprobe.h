#pragma once

// A listener on 127.0.0.1 that answers every plain HTTP request with one
// fixed answer and notes each connection that opens with a TLS handshake
// (and closes it), so a test can see a client retry the same host and port
// over https. Runs on its own thread; destruction stops and joins it.

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <thread>

class TlsProbe final
{
public:
    explicit TlsProbe(QByteArray answer);
    ~TlsProbe();
    TlsProbe(const TlsProbe &) = delete;
    TlsProbe &operator=(const TlsProbe &) = delete;

    [[nodiscard]] bool start();
    [[nodiscard]] std::uint16_t port() const { return m_port; }

    [[nodiscard]] int plainRequests() const { return m_plain; }
    [[nodiscard]] int tlsHandshakes() const { return m_tls; }

private:
    void run();
    void serve(int fd);

    QByteArray m_answer;
    int m_listenFd = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_plain{0};
    std::atomic<int> m_tls{0};
    std::thread m_thread;
};
