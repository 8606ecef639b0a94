#include "data/kerberoscredentials_p.h"

#include <gssapi/gssapi.h>

#include <memory>
#include <type_traits>

namespace {

struct CredentialReleaser {
    void operator()(gss_cred_id_t credential) const
    {
        OM_uint32 minor = 0;
        gss_release_cred(&minor, &credential);
    }
};

}  // namespace

SignOnProblem credentialsProblem(std::string_view)
{
    OM_uint32 minor = 0;
    OM_uint32 lifetime = 0;
    gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
    const OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_INITIATE,
                                             &credential, nullptr, &lifetime);
    const std::unique_ptr<std::remove_pointer_t<gss_cred_id_t>, CredentialReleaser> owned(
        credential == GSS_C_NO_CREDENTIAL ? nullptr : credential);
    if (GSS_ROUTINE_ERROR(major) == GSS_S_NO_CRED)
        return SignOnProblem::NoTicket;
    // A cache whose ticket ran out still gives a credential, of no time left.
    if (GSS_ROUTINE_ERROR(major) == GSS_S_CREDENTIALS_EXPIRED || (!GSS_ERROR(major) && lifetime == 0))
        return SignOnProblem::TicketExpired;
    return SignOnProblem::Failed;
}
