"""Driver catalogs for the sample packages and the verification fixtures: a test PKI made with
openssl, member hashes (the Authenticode image hash of PE files, a flat hash of others), and a
PKCS#7 SignedData whose content is a certificate trust list of those hashes.

Keys come from openssl; certificates and messages are DER written here with asn1crypto for the
X.509 parts. RSA signatures are openssl's (PKCS#1 v1.5), so nothing here needs a Python crypto
library. A vendor build brings catalogs signed by its own certificate instead (README.md).
"""
import datetime
import hashlib
import os
import struct
import subprocess
import sys

try:
    from asn1crypto import keys, x509
except ImportError:  # a Python of its own (pyenv, venv) does not see Debian's python3-asn1crypto
    sys.path.append("/usr/lib/python3/dist-packages")
    from asn1crypto import keys, x509

OID_CTL = "1.3.6.1.4.1.311.10.1"
OID_CATALOG_LIST = "1.3.6.1.4.1.311.12.1.1"
OID_CATALOG_MEMBER = "1.3.6.1.4.1.311.12.1.2"
OID_CATALOG_MEMBER2 = "1.3.6.1.4.1.311.12.1.3"
OID_CAT_NAMEVALUE = "1.3.6.1.4.1.311.12.2.1"
OID_CAT_MEMBERINFO = "1.3.6.1.4.1.311.12.2.2"
OID_SPC_INDIRECT_DATA = "1.3.6.1.4.1.311.2.1.4"
OID_SPC_PE_IMAGE_DATA = "1.3.6.1.4.1.311.2.1.15"
OID_SPC_CAB_DATA = "1.3.6.1.4.1.311.2.1.25"
OID_DATA = "1.2.840.113549.1.7.1"
OID_SIGNED_DATA = "1.2.840.113549.1.7.2"
OID_CONTENT_TYPE = "1.2.840.113549.1.9.3"
OID_MESSAGE_DIGEST = "1.2.840.113549.1.9.4"
OID_SIGNING_TIME = "1.2.840.113549.1.9.5"
OID_COUNTER_SIGNATURE = "1.2.840.113549.1.9.6"
OID_RFC3161_TOKEN = "1.3.6.1.4.1.311.3.3.1"
OID_TST_INFO = "1.2.840.113549.1.9.16.1.4"
OID_TSA_POLICY = "1.3.6.1.4.1.99999.1"
OID_RSA = "1.2.840.113549.1.1.1"
OID_HASH = {"sha1": "1.3.14.3.2.26", "sha256": "2.16.840.1.101.3.4.2.1"}
# The subject GUIDs Windows' own catalog tool gives PE members and flat ones.
GUID_PE = "{C689AAB8-8E78-11D0-8C47-00C04FC295EE}"
GUID_FLAT = "{DE351A42-8E59-11D0-8C47-00C04FC295EE}"
OBSOLETE = "<<<Obsolete>>>"


# --- DER, as little of it as the messages need ---------------------------------------------

def tlv(tag, content):
    n = len(content)
    if n < 0x80:
        length = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + length + content


def seq(*items):
    return tlv(0x30, b"".join(items))


def der_set(*items):
    # DER orders the members of a SET OF by their encodings.
    return tlv(0x31, b"".join(sorted(items)))


def oid(dotted):
    parts = [int(p) for p in dotted.split(".")]
    body = bytes([parts[0] * 40 + parts[1]])
    for p in parts[2:]:
        chunk = [p & 0x7F]
        p >>= 7
        while p:
            chunk.insert(0, 0x80 | (p & 0x7F))
            p >>= 7
        body += bytes(chunk)
    return tlv(0x06, body)


def integer(value):
    raw = value.to_bytes(max(1, (value.bit_length() + 8) // 8), "big", signed=True)
    return tlv(0x02, raw)


def octets(data):
    return tlv(0x04, data)


def bmp(text):
    return tlv(0x1E, text.encode("utf-16-be"))


def utc_time(when):
    return tlv(0x17, when.strftime("%y%m%d%H%M%SZ").encode())


def null():
    return b"\x05\x00"


def explicit(number, content):
    return tlv(0xA0 | number, content)


def content_octets(encoded):
    """The value of one DER element, without its tag and length."""
    n = encoded[1]
    start = 2 if n < 0x80 else 2 + (n & 0x7F)
    return encoded[start:]


# --- keys and certificates -----------------------------------------------------------------

def openssl(*args, data=None):
    return subprocess.run(["openssl", *args], input=data, capture_output=True, check=True).stdout


def rsa_sign(key_path, data, hash_name):
    return openssl("dgst", "-" + hash_name, "-sign", key_path, data=data)


def make_key(path):
    if not os.path.exists(path):
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", path)
    return keys.PublicKeyInfo.load(openssl("pkey", "-in", path, "-pubout", "-outform", "DER"))


def make_cert(name, public, serial, not_before, not_after, issuer=None, issuer_key=None,
              ca=False, usages=()):
    """A certificate for `public`, self-signed unless an issuer certificate and key are given."""
    subject = x509.Name.build({"common_name": name, "organization_name": "Zelmarine Test PKI"})
    ski = hashlib.sha1(public["public_key"].contents[1:]).digest()
    aki = issuer.key_identifier if issuer is not None else ski
    extensions = [
        {"extn_id": "basic_constraints", "critical": True, "extn_value": {"ca": ca}},
        {"extn_id": "key_usage", "critical": True,
         "extn_value": {"key_cert_sign", "crl_sign"} if ca else {"digital_signature"}},
        {"extn_id": "key_identifier", "critical": False, "extn_value": ski},
        {"extn_id": "authority_key_identifier", "critical": False,
         "extn_value": {"key_identifier": aki}},
    ]
    if usages:
        extensions.append({"extn_id": "extended_key_usage", "critical": False,
                           "extn_value": list(usages)})
    tbs = x509.TbsCertificate({
        "version": "v3",
        "serial_number": serial,
        "signature": {"algorithm": "sha256_rsa"},
        "issuer": issuer.subject if issuer is not None else subject,
        "validity": {"not_before": x509.Time({"utc_time": not_before}),
                     "not_after": x509.Time({"utc_time": not_after})},
        "subject": subject,
        "subject_public_key_info": public,
        "extensions": extensions,
    })
    signature = rsa_sign(issuer_key, tbs.dump(), "sha256")
    return x509.Certificate({"tbs_certificate": tbs,
                             "signature_algorithm": {"algorithm": "sha256_rsa"},
                             "signature_value": signature})


def utc(y, m, d):
    return datetime.datetime(y, m, d, tzinfo=datetime.timezone.utc)


class Signer:
    def __init__(self, cert, key):
        self.cert = cert
        self.key = key


class TestPki:
    """The test PKI, made once per folder and read back afterwards (the keys stay, so catalogs
    and archives keep their bytes from one build to the next).

    root        the root the test and run prefixes trust
    signer      code signing, valid 2024-2049
    expired     code signing, valid 2020-06-01 to 2022-06-01
    tsa         time stamping, valid 2020-2049
    wrong_use   valid, but for server authentication only
    stranger    code signing under a root no prefix trusts
    """

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        k = lambda n: os.path.join(folder, n + ".key")

        def kept(name, make):
            path = os.path.join(folder, name + ".cer")
            if os.path.exists(path) and os.path.exists(k(name)):
                with open(path, "rb") as f:
                    return x509.Certificate.load(f.read())
            cert = make()
            with open(path, "wb") as f:
                f.write(cert.dump())
            return cert

        self.root = kept("root", lambda: make_cert(
            "Zelmarine Test Root", make_key(k("root")), 1, utc(2020, 1, 1), utc(2049, 12, 31),
            issuer_key=k("root"), ca=True))
        self.other_root = kept("other-root", lambda: make_cert(
            "Zelmarine Untrusted Root", make_key(k("other-root")), 1, utc(2020, 1, 1),
            utc(2049, 12, 31), issuer_key=k("other-root"), ca=True))

        def leaf(name, cn, serial, start, end, usages, issuer=None, issuer_key=None):
            cert = kept(name, lambda: make_cert(
                cn, make_key(k(name)), serial, start, end, issuer=issuer or self.root,
                issuer_key=issuer_key or k("root"), usages=usages))
            return Signer(cert, k(name))

        self.signer = leaf("signer", "Zelmarine Test Driver Signing", 2, utc(2024, 1, 1),
                           utc(2049, 1, 1), ["code_signing"])
        self.expired = leaf("expired", "Zelmarine Test Expired Signing", 3, utc(2020, 6, 1),
                            utc(2022, 6, 1), ["code_signing"])
        self.tsa = leaf("tsa", "Zelmarine Test Timestamps", 4, utc(2020, 1, 1), utc(2049, 1, 1),
                        ["time_stamping"])
        self.wrong_use = leaf("wrong-use", "Zelmarine Test Server", 5, utc(2024, 1, 1),
                              utc(2049, 1, 1), ["server_auth"])
        self.stranger = leaf("stranger", "Zelmarine Stranger Signing", 2, utc(2024, 1, 1),
                             utc(2049, 1, 1), ["code_signing"], self.other_root, k("other-root"))


def root_store_reg(cert_der):
    """A .reg text that puts a certificate into the machine's root store, as crypt32 keeps it:
    a value "Blob" holding the serialized certificate (property 32, the DER) under a key named
    after its SHA-1 thumbprint."""
    thumb = hashlib.sha1(cert_der).hexdigest().upper()
    blob = struct.pack("<III", 32, 1, len(cert_der)) + cert_der
    hexes = ",".join("%02x" % b for b in blob)
    lines, line = [], '"Blob"=hex:'
    for part in hexes.split(","):
        if len(line) + len(part) > 76:
            lines.append(line + "\\")
            line = "  "
        line += part + ","
    lines.append(line.rstrip(","))
    key = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + thumb
    return "REGEDIT4\r\n\r\n[" + key + "]\r\n" + "\r\n".join(lines) + "\r\n"


# --- member hashes -------------------------------------------------------------------------

def pe_layout(data):
    """(checksum offset, certificate-table entry offset, certificate table (offset, size),
    end of headers) of a PE image, or None when `data` is no PE image."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        return None
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    if magic not in (0x10B, 0x20B):
        return None
    dirs = opt + (96 if magic == 0x10B else 112)
    cert_entry = dirs + 4 * 8
    if cert_entry + 8 > len(data):
        return None
    cert_off, cert_size = struct.unpack_from("<II", data, cert_entry)
    headers = struct.unpack_from("<I", data, opt + 60)[0]
    return opt + 64, cert_entry, (cert_off, cert_size), headers


def member_hash(data, hash_name):
    """The Authenticode image hash of a PE file (checksum and certificate table left out), else
    the hash of the whole file. Returns (digest, is_pe)."""
    layout = pe_layout(data)
    h = hashlib.new(hash_name)
    if layout is None:
        h.update(data)
        return h.digest(), False
    checksum, cert_entry, (cert_off, cert_size), _ = layout
    end = cert_off if cert_size and cert_off + cert_size <= len(data) else len(data)
    h.update(data[:checksum])
    h.update(data[checksum + 4:cert_entry])
    h.update(data[cert_entry + 8:end])
    return h.digest(), True


# --- the catalog ---------------------------------------------------------------------------

def member_entry(name, data, hash_name):
    digest, is_pe = member_hash(data, hash_name)
    tag = digest.hex().upper().encode("utf-16-le")
    link = tlv(0xA2, tlv(0x80, OBSOLETE.encode("utf-16-be")))
    if is_pe:
        spc = seq(oid(OID_SPC_PE_IMAGE_DATA), seq(tlv(0x03, b"\x00"), explicit(0, link)))
    else:
        spc = seq(oid(OID_SPC_CAB_DATA), link)
    indirect = seq(spc, seq(seq(oid(OID_HASH[hash_name]), null()), octets(digest)))
    file_name = seq(bmp("File"), integer(0x10010001), octets((name + "\0").encode("utf-16-le")))
    attributes = der_set(
        seq(oid(OID_CAT_NAMEVALUE), der_set(file_name)),
        seq(oid(OID_CAT_MEMBERINFO), der_set(seq(bmp(GUID_PE if is_pe else GUID_FLAT),
                                                 integer(512)))),
        seq(oid(OID_SPC_INDIRECT_DATA), der_set(indirect)))
    return seq(octets(tag), attributes)


def ctl(members, hash_name, list_id, when):
    """The certificate trust list of a catalog: members is a list of (file name, bytes)."""
    entries = [member_entry(name, data, hash_name) for name, data in members]
    member_oid = OID_CATALOG_MEMBER if hash_name == "sha1" else OID_CATALOG_MEMBER2
    return seq(seq(oid(OID_CATALOG_LIST)),
               octets(hashlib.md5(list_id.encode()).digest()),
               utc_time(when),
               seq(oid(member_oid), null()),
               seq(*sorted(entries)))


def issuer_and_serial(cert):
    return seq(cert.issuer.dump(), integer(cert.serial_number))


def signer_info(signer, content_type, digest, hash_name, signing_time=None, unsigned=b""):
    attrs = [seq(oid(OID_CONTENT_TYPE), der_set(oid(content_type))),
             seq(oid(OID_MESSAGE_DIGEST), der_set(octets(digest)))]
    if signing_time is not None:
        attrs.append(seq(oid(OID_SIGNING_TIME), der_set(utc_time(signing_time))))
    signed = der_set(*attrs)
    signature = rsa_sign(signer.key, signed, hash_name)
    return seq(integer(1),
               issuer_and_serial(signer.cert),
               seq(oid(OID_HASH[hash_name]), null()),
               tlv(0xA0, content_octets(signed)),
               seq(oid(OID_RSA), null()),
               octets(signature),
               tlv(0xA1, unsigned) if unsigned else b"")


def encrypted_digest(info):
    """The signature value inside a SignerInfo made by signer_info."""
    body = content_octets(info)
    pos, last = 0, None
    while pos < len(body):
        n = body[pos + 1]
        size, head = (n, 2) if n < 0x80 else (int.from_bytes(body[pos + 2:pos + 2 + (n & 0x7F)], "big"),
                                              2 + (n & 0x7F))
        if body[pos] == 0x04:
            last = body[pos + head:pos + head + size]
        pos += head + size
    return last


def generalized_time(when):
    return tlv(0x18, when.strftime("%Y%m%d%H%M%SZ").encode())


def rfc3161_token(tsa, at, stamped, hash_name):
    """An RFC 3161 time-stamp token (a CMS SignedData of a TSTInfo) over `stamped`."""
    tst_info = seq(integer(1), oid(OID_TSA_POLICY),
                   seq(seq(oid(OID_HASH[hash_name]), null()),
                       octets(hashlib.new(hash_name, stamped).digest())),
                   integer(int(at.timestamp())), generalized_time(at))
    digest = hashlib.new(hash_name, tst_info).digest()
    info = signer_info(tsa, OID_TST_INFO, digest, hash_name, signing_time=at)
    signed_data = seq(integer(3),
                      der_set(seq(oid(OID_HASH[hash_name]), null())),
                      seq(oid(OID_TST_INFO), explicit(0, octets(tst_info))),
                      tlv(0xA0, tsa.cert.dump()),
                      der_set(info))
    return seq(oid(OID_SIGNED_DATA), explicit(0, signed_data))


def sign_catalog(members, signer, hash_name="sha1", list_id="", when=None, timestamp=None,
                 extra_certs=(), rfc3161=False):
    """A signed catalog of `members` ((file name, bytes) pairs). timestamp: (TSA Signer, time)
    adds the authority's countersignature dating the signature; a third item, when given, is
    the signature the authority countersigned instead of this one (a timestamp taken from
    another catalog). rfc3161: the timestamp is an RFC 3161 token instead of a countersignature
    (the form today's timestamp services give)."""
    when = when or utc(2025, 1, 1)
    content = ctl(members, hash_name, list_id, when)
    digest = hashlib.new(hash_name, content_octets(content)).digest()
    info = signer_info(signer, OID_CTL, digest, hash_name)
    certs = [signer.cert.dump()] + [c.dump() for c in extra_certs]
    if timestamp is not None:
        tsa, at = timestamp[:2]
        stamped = timestamp[2] if len(timestamp) > 2 else encrypted_digest(info)
        if rfc3161:
            token = rfc3161_token(tsa, at, stamped, hash_name)
            unsigned = seq(oid(OID_RFC3161_TOKEN), der_set(token))
        else:
            counter_digest = hashlib.new(hash_name, stamped).digest()
            counter = signer_info(tsa, OID_DATA, counter_digest, hash_name, signing_time=at)
            unsigned = seq(oid(OID_COUNTER_SIGNATURE), der_set(counter))
            certs.append(tsa.cert.dump())
        info = signer_info(signer, OID_CTL, digest, hash_name, unsigned=unsigned)
    signed_data = seq(integer(1),
                      der_set(seq(oid(OID_HASH[hash_name]), null())),
                      seq(oid(OID_CTL), explicit(0, content)),
                      tlv(0xA0, b"".join(certs)),
                      der_set(info))
    return seq(oid(OID_SIGNED_DATA), explicit(0, signed_data))
