const pad = (n: number) => String(n).padStart(2, '0');

/** A moment as a local date-time field value ("YYYY-MM-DDTHH:MM"). */
export function localValue(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}
