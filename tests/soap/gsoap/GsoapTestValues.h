#pragma once

// The values the gSOAP test servers answer with and the arguments that make them fail, shared
// by the servers and the tests that check what our client read. UTF-8 throughout: accents and
// every character that XML must escape, so both sides' escaping is exercised.

namespace gsoaptest {

// Postal-code service (rpc/encoded).
inline constexpr char kAddress[] = "Praça da Sé, 1 & 2 <lado \"ímpar\"> 'térreo'";
inline constexpr char kUnknownCep[] = "00000-000";
inline constexpr char kStalledCep[] = "99999-999";
inline constexpr char kCepFault[] = "CEP não encontrado: <00000-000> & \"aspas\" 'simples'";
/// The Fault's detail, as XML.
inline constexpr char kCepFaultDetail[] =
    "<erro xmlns=\"urn:cep-erros\" codigo=\"404\">CEP &lt;00000-000&gt; &amp; vizinhos: "
    "nenhum</erro>";
/// Asks for an address list whose items are all one object (sent as references).
inline constexpr char kSharedItems[] = "um só & mesmo";
inline constexpr char kOwnerDataSuffix[] = " — lido & <devolvido>";

// Route tracking (document/literal).
inline constexpr char kLogin[] = "josé.motorista";
inline constexpr char kPassword[] = "s3nh@&<\"'>";
inline constexpr char kAuthFault[] = "Usuário ou senha inválidos & <bloqueado> \"três\" 'vezes'";
inline constexpr char kWelcome[] = "Bem-vindo, José & Cia <Transportes> \"Ltda\" 'ME'";
inline constexpr char kStalledPlate[] = "DRM0000";
/// Decimals beyond what a double holds, trailing zeros and signs: they must arrive as written.
inline constexpr const char* kDecimals[] = {"12345678901234567890.123456789012345678",
                                            "-0.000000000000000000000000000001",
                                            "0",
                                            "99999999999999999999999999999.90",
                                            "1.10",
                                            "-7"};
/// The delivery times the service reports, in Unix milliseconds (UTC).
inline constexpr long long kDeliveryStartMs = 1709251198123LL; // 2024-02-29T23:59:58.123Z
inline constexpr long long kDeliveryEndMs = 1709251200007LL;   // 2024-03-01T00:00:00.007Z

} // namespace gsoaptest
