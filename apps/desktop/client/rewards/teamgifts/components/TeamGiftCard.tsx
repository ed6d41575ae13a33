// A cagnotte in the list page's grid.
import { Avatar, initialsOf } from '../../../core';
import { occasionGradient, occasionOf, statusOf } from '../services/occasions';
import { progressPercent, type TeamGift } from '../services/teamGiftModel';
import { OccasionIcon } from './OccasionIcon';

export function TeamGiftCard({ gift, onOpen }: { gift: TeamGift; onOpen: () => void }) {
  const occasion = occasionOf(gift.occasionType);
  const status = statusOf(gift.status);
  const percent = progressPercent(gift);
  return (
    <button
      type="button"
      onClick={onOpen}
      data-testid="teamgift-card"
      className="flex flex-col gap-3 rounded-2xl border border-border bg-card p-4 text-left text-card-foreground transition hover:border-primary/50"
    >
      <span className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-2 text-sm font-semibold">
          <OccasionIcon occasion={gift.occasionType} size={22} radius="md" />
          {occasion.label}
        </span>
        <span className="inline-flex items-center gap-1.5 rounded-full border border-border px-2 py-0.5 text-xs font-semibold">
          <span aria-hidden className="size-2 rounded-full" style={{ background: status.color }} />
          {status.label}
        </span>
      </span>
      <span className="text-base font-bold">{gift.name}</span>
      <span className="flex items-center gap-2 text-sm text-muted-foreground">
        <Avatar
          photoURL={gift.organizerPhotoURL}
          initials={initialsOf(gift.organizerName)}
          size={24}
        />
        Pour {gift.beneficiaryName}
      </span>
      <span className="flex items-center gap-2">
        <span className="h-2 flex-1 overflow-hidden rounded-full bg-muted">
          <span
            className="block h-full rounded-full"
            style={{ width: `${percent}%`, background: occasionGradient(gift.occasionType) }}
          />
        </span>
        <span className="text-xs font-semibold">{percent}%</span>
      </span>
      <span className="flex justify-between text-sm">
        <span className="font-bold">{gift.totalAmount} ɱ</span>
        <span className="text-muted-foreground">
          {gift.contributionCount}/{gift.targetCount}
        </span>
      </span>
    </button>
  );
}
