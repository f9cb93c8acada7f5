// The web and mail addresses that the list window and the about box open. They are placeholders under
// the reserved ".example" domain until the product has a site of its own; change them here only.
#pragma once

inline constexpr char HomePageAddress[] = "https://www.sentrel.example/";
// The help desk takes the product name as its "prod" parameter.
inline constexpr char SupportPageAddress[] = "https://www.sentrel.example/support.php?prod=Sentrel";
// Category 5 of the FAQ holds the questions about this product.
inline constexpr char FaqPageAddress[] = "https://www.sentrel.example/faq/index.php?catid=5";
inline constexpr char SupportMailAddress[] = "support@sentrel.example";
