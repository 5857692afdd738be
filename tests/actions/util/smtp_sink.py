"""A small SMTP sink for the e-mail tests.

    smtp_sink.py serve FOLDER [--login USER:PASSWORD] [--tls CERT KEY] [--smtps]
        Listens on 127.0.0.1 on a free port, prints the port on one line and
        saves every message as FOLDER/<n>.eml, with FOLDER/<n>.json holding
        the envelope, the login used and whether the session ran over TLS.
        --login offers AUTH (also without TLS) and accepts only that login;
        --tls offers STARTTLS with the certificate and key; with --smtps the
        connection is inside TLS from its start instead.
    smtp_sink.py summary FILE.eml
        Prints the message's subject, Cc and Bcc headers and one line per
        part: its content type, file name, Content-ID and (for text) body.
"""

import asyncio
import email
import email.policy
import json
import os
import ssl
import sys


def serve(folder, login, tls, smtps):
    import warnings
    from aiosmtpd.smtp import SMTP, AuthResult

    warnings.simplefilter("ignore")  # AUTH without TLS is what the tests want to see refused

    count = [0]

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            base = os.path.join(folder, str(count[0]))
            with open(base + ".eml", "wb") as out:
                out.write(envelope.original_content or envelope.content)
            used = session.auth_data if session.authenticated else None
            with open(base + ".json", "w") as out:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "login": used, "tls": smtps or session.ssl is not None}, out)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, data):
        given = (data.login.decode("latin-1"), data.password.decode("latin-1"))
        ok = login is not None and given == login
        return AuthResult(success=ok, handled=False, auth_data=given[0] if ok else None)

    context = None
    if tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(tls[0], tls[1])

    def factory():
        return SMTP(Handler(), hostname="sink.test", tls_context=None if smtps else context,
                    authenticator=authenticator if login else None,
                    auth_require_tls=False, auth_required=login is not None)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(factory, "127.0.0.1", 0, ssl=context if smtps else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


def summary(path):
    with open(path, "rb") as source:
        message = email.message_from_binary_file(source, policy=email.policy.default)
    print("Subject:", message["Subject"])
    print("Cc:", message["Cc"])
    print("Bcc:", message["Bcc"])
    for part in message.walk():
        line = [part.get_content_type()]
        if part.get_filename():
            line.append("name=" + part.get_filename())
        if part["Content-ID"]:
            line.append("id=" + part["Content-ID"])
        if part.get_content_maintype() == "text":
            line.append("text=" + part.get_content().strip())
        elif not part.is_multipart():
            line.append("bytes=" + part.get_payload(decode=True).decode("latin-1"))
        print(" ".join(line))


def main(arguments):
    if arguments[0] == "summary":
        summary(arguments[1])
        return
    folder = arguments[1]
    login = None
    tls = None
    smtps = False
    rest = arguments[2:]
    while rest:
        if rest[0] == "--login":
            user, _, password = rest[1].partition(":")
            login = (user, password)
            rest = rest[2:]
        elif rest[0] == "--smtps":
            smtps = True
            rest = rest[1:]
        elif rest[0] == "--tls":
            tls = (rest[1], rest[2])
            rest = rest[3:]
        else:
            raise SystemExit("unknown argument " + rest[0])
    serve(folder, login, tls, smtps)


if __name__ == "__main__":
    main(sys.argv[1:])
