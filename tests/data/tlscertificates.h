#pragma once

#include <QString>

// Certificates of the test's own in the folder `scratch`, made with openssl on the Linux
// side only, and the server's own kept there as original-cert.pem and original-key.pem;
// `serverFolder` the folder the server takes its certificate from, left empty where none
// is made.
void makeTestCertificates(const QString& scratch, QString& serverFolder);
