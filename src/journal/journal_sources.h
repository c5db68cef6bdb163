// The one set of names the journal's failure lines give as their source.
#pragma once

namespace fw {

constexpr wchar_t kJournalSourceStartUp[] = L"start-up";
constexpr wchar_t kJournalSourceSelfExtract[] = L"self-extract";
constexpr wchar_t kJournalSourcePackageBuilder[] = L"package builder";
constexpr wchar_t kJournalSourceWindow[] = L"window";
constexpr wchar_t kJournalSourceQuietRun[] = L"quiet run";
constexpr wchar_t kJournalSourceInventoryReport[] = L"inventory report";
constexpr wchar_t kJournalSourceDiscovery[] = L"discovery";  // the scanners' inventory: drivers, versions

}  // namespace fw
