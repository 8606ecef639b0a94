#pragma once

// Whether the connection to the server is encrypted.
enum class TlsMode {
    Off,
    Preferred,  // TLS when the server offers it
    Required,   // TLS or no connection; the certificate is not checked
    Verify,     // TLS, the certificate checked against the authorities, and its name
};
