// The independent SOAP server of the interoperability tests: gSOAP's service classes,
// generated at build time from the WSDL our host exports, answering with known values.
//   gsoap_test_server cep|route [chunked] [defaultns] [keepalive]
// listens on a free port of 127.0.0.1, prints "port N" once it accepts connections and serves
// one call at a time until it is ended (or for two minutes without a call). "chunked" sends
// the answers in HTTP chunks, "defaultns" writes them with default namespace declarations
// instead of prefixes, "keepalive" keeps the connection open for the next call (so one that
// stays open holds up the next client): forms other servers use.
#include "CepService.h"
#include "RouteTrackingService.h"

#include "ISDMCepBinding.nsmap"

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

int port(SOAP_SOCKET socket) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return -1;
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

template <class Service> int serve(Service& service, soap_mode outputForms) {
    soap* s = service.soap;
    // Strict: a request that breaks the schema is refused, as a validating server would.
    soap_set_mode(s, SOAP_XML_STRICT);
    soap_set_imode(s, outputForms & SOAP_IO_KEEPALIVE);
    soap_set_omode(s, outputForms);
    s->accept_timeout = 120;
    s->recv_timeout = 30;
    s->send_timeout = 30;
    if (!soap_valid_socket(service.bind("127.0.0.1", 0, 8))) {
        service.soap_stream_fault(std::cerr);
        return 1;
    }
    std::printf("port %d\n", port(s->master));
    std::fflush(stdout);
    for (;;) {
        if (!soap_valid_socket(service.accept()))
            return s->errnum == 0 ? 0 : 1; // no call for accept_timeout: the test is gone
        // The Faults the operations raise on purpose are answers; anything else is worth a line.
        if (service.serve() != SOAP_OK && s->error != SOAP_FAULT && s->error != SOAP_EOF)
            service.soap_stream_fault(std::cerr);
        service.destroy();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Never outlive the test that started us, whatever way it ended.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const soap_mode mode = SOAP_C_UTFSTRING;
    soap_mode forms = 0;
    bool ok = argc >= 2;
    for (int i = 2; ok && i < argc; ++i) {
        if (std::strcmp(argv[i], "chunked") == 0)
            forms |= SOAP_IO_CHUNK;
        else if (std::strcmp(argv[i], "defaultns") == 0)
            forms |= SOAP_XML_DEFAULTNS;
        else if (std::strcmp(argv[i], "keepalive") == 0)
            forms |= SOAP_IO_KEEPALIVE;
        else
            ok = false;
    }
    if (ok && std::strcmp(argv[1], "cep") == 0) {
        CepService service(mode);
        return serve(service, forms);
    }
    if (ok && std::strcmp(argv[1], "route") == 0) {
        RouteTrackingService service(mode);
        return serve(service, forms);
    }
    std::fprintf(stderr, "usage: gsoap_test_server cep|route [chunked] [defaultns] [keepalive]\n");
    return 2;
}
